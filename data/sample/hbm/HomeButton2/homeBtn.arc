home-button menu archive homeBtn.arc for the host's menu library, which reads none of it
