home-button menu archive homeBtn_ITA.arc for the host's menu library, which reads none of it
